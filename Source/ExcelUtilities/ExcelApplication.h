#pragma once

// TExcelApplication is the spreadsheet application's server component and the root of the
// wrapper tree: its WorkBooks wrapper, and everything reached from it, belongs to it.

#include "Source/ExcelUtilities/DispServer.h"

#include <array>

class TWorkBooks;

// The ProgID the application component starts.
inline constexpr const char* ExcelApplicationProgID = "Excel.Application";

class TExcelApplication : public TDispServer {
public:
    // ServerName becomes "Excel.Application"; no server is created yet.
    explicit TExcelApplication(TComponent* AnOwner);

    // The workbooks wrapper, read from the server once and then cached (owned by this component).
    TWorkBooks* GetWorkbooks();

    // Its own; the inherited ones are TDispServer::PublishedProperties.
    static constexpr std::array<TPublishedProperty, 1> PublishedProperties{{
        {"WorkBooks", "TWorkBooks*", false},
    }};

protected:
    void ServerReleased() override;
    // Forgets the cached wrapper when it is freed (a caller may free it before this component).
    void Notification(TComponent* AComponent, TOperation Operation) noexcept override;

private:
    TWorkBooks* FWorkbooks = nullptr;
};
