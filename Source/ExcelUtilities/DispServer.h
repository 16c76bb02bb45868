#pragma once

// TDispServer is the dispatch component that starts its own automation server from a ProgID
// instead of receiving an IDispatch from another object, and ends it with the server's Quit.
// Active and Visible are cached: reading them never asks the server.

#include "Source/ExcelUtilities/DispComponent.h"
#include "Source/ExcelUtilities/PublishedProperties.h"

#include <array>
#include <string>

// The class identifier registered for aProgID (CLSIDFromProgID on the wide name). Raises
// EOleSysError with the system's message and the lookup's HRESULT when there is none.
CLSID ProgIDToClassID(const std::string& aProgID);

class TDispServer : public TDispComponent {
public:
    explicit TDispServer(TComponent* AnOwner);
    // Sends Quit while active, before any owned wrapper releases its reference. A destructor
    // must not throw: a failing Quit is reported on standard error (the log has its line).
    ~TDispServer() override;

    bool GetActive() const noexcept { return FActive; }
    // True creates the server (a server told to quit is released and replaced), false quits it.
    void SetActive(bool aValue);
    const std::string& GetServerName() const noexcept { return FServerName; }
    void SetServerName(const std::string& aValue);
    bool GetVisible() const noexcept { return FVisible; }
    // Writes the server's Visible only when aValue differs from the last value written.
    void SetVisible(bool aValue);

    // Creates the server object unless a reference is already held.
    void CreateComServer();
    // Sends the server's Quit once; the reference stays held until destruction.
    void Quit();

    static constexpr std::array<TPublishedProperty, 3> PublishedProperties{{
        {"Active", "bool", true},
        {"ServerName", "std::string", true},
        {"Visible", "bool", true},
    }};

protected:
    // Re-activation has just dropped the reference of a server that was told to quit:
    // whatever a subclass read from that server must not be handed out again.
    virtual void ServerReleased() {}

private:
    void QuitFromDestructor() noexcept;

    bool FActive = false;
    std::string FServerName;
    bool FVisible = false;
    // Stopped state: FDispatch still holds the reference of a server that was told to quit.
    bool FQuitSent = false;
};
