#include "Source/ExcelUtilities/DispServer.h"

#include "Platform/Rtl/ClassRegistration.h"
#include "Platform/Rtl/Exception.h"
#include "Source/ExcelUtilities/DispIds.h"

#include <iostream>
#include <vector>

namespace {

// aText in the ANSI code page as a null-terminated UTF-16 string.
std::vector<OLECHAR> ToWideZ(const std::string& aText)
{
    std::vector<OLECHAR> wide(1, OLECHAR{});
    if (aText.empty())
        return wide;
    const int byteCount = static_cast<int>(aText.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, aText.data(), byteCount, nullptr, 0);
    if (length <= 0)
        return wide; // an unconvertible name finds no class, and the lookup says so
    wide.assign(static_cast<std::size_t>(length) + 1, OLECHAR{});
    MultiByteToWideChar(CP_ACP, 0, aText.data(), byteCount, wide.data(), length);
    return wide;
}

} // namespace

CLSID ProgIDToClassID(const std::string& aProgID)
{
    const std::vector<OLECHAR> wideProgID = ToWideZ(aProgID);
    CLSID classID{};
    const HRESULT result = CLSIDFromProgID(wideProgID.data(), &classID);
    if (FAILED(result)) {
        EOleSysError error(quillmark::ole::SystemErrorMessage(result), result);
        error.AddDetail("activation", quillmark::rtl::DescribeClassRegistration(aProgID));
        throw error;
    }
    return classID;
}

TDispServer::TDispServer(TComponent* AnOwner) : TDispComponent(AnOwner) {}

TDispServer::~TDispServer()
{
    // Quit first, while every wrapper still holds its reference; the dispatch component's
    // destruction then frees the wrappers before this component's own reference.
    QuitFromDestructor();
}

void TDispServer::QuitFromDestructor() noexcept
{
    try {
        Quit();
    } catch (const std::exception& anError) {
        try {
            // Standard error only: the diagnostics log holds invoke lines, and the failed
            // Quit has written its own already.
            std::cerr << "TDispServer: Quit failed while the component was destroyed: " << anError.what() << std::endl;
        } catch (...) {
            // Nothing is left to report with; destruction goes on regardless.
        }
    }
}

void TDispServer::SetActive(bool aValue)
{
    if (aValue == FActive)
        return;
    if (aValue) {
        if (FQuitSent) {
            // Stopped: never report as active a server that was told to quit. Whatever was
            // cached about it goes with it: a new server starts hidden.
            FDispatch.Reset();
            FQuitSent = false;
            FVisible = false;
            ServerReleased();
        }
        CreateComServer();
    } else {
        Quit();
    }
    FActive = aValue;
}

void TDispServer::SetServerName(const std::string& aValue)
{
    if (aValue != FServerName)
        FServerName = aValue;
}

void TDispServer::SetVisible(bool aValue)
{
    if (aValue == FVisible)
        return;
    PutProperty(ExcelUtilities::DISPID_VISIBLE, OleVariant::FromBool(aValue));
    FVisible = aValue;
}

void TDispServer::CreateComServer()
{
    if (FDispatch)
        return;
    const CLSID classID = ProgIDToClassID(FServerName);
    FHResult = CoCreateInstance(classID, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                FDispatch.ReleaseAndGetVoidAddressOf());
    if (FAILED(FHResult))
        FDispatch.Reset(); // whatever a failing activation left in the slot is not a server
    try {
        CheckHResult();
    } catch (Exception& anError) {
        // The message stays the one of any failed call; where the activation looked goes beside it.
        anError.AddDetail("activation", quillmark::rtl::DescribeClassRegistration(FServerName));
        throw;
    }
}

void TDispServer::Quit()
{
    if (!FActive)
        return;
    FActive = false;
    FQuitSent = true;
    CallProcedure(ExcelUtilities::DISPID_QUIT);
}
