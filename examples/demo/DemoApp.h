// The demo's application object: one model, frames of demo views, an idle function that finds
// primes in the background, a worker thread, the clipboard, settings in an INI file, a trace
// and a terminal front that drives it all through the platform's input API.
#pragma once

#include "app/AFXApp.h"
#include "examples/demo/CounterModel.h"

#include <memory>
#include <string>

class DemoFront;

// Finds the next prime on each idle call: background work in small pieces on the UI thread.
class PrimeFinder : public AFXIdleFunction {
public:
    bool Execute() const override;
    int GetCount() const { return m_nCount; }
    long GetLargest() const { return m_nLargest; }

private:
    mutable long m_nCandidate = 1;
    mutable long m_nLargest = 0;
    mutable int m_nCount = 0;
};

class DemoApp : public AFXApp {
public:
    DemoApp();
    ~DemoApp() override;

    static DemoApp* Get();

    BOOL InitInstance() override;
    int ExitInstance() override;
    AFXFrame* CreateFrame() override;

    CounterModel& GetModel() { return m_model; }
    const CounterModel& GetModel() const { return m_model; }
    int GetPrimeCount() const { return m_primes.GetCount(); }
    long GetLargestPrime() const { return m_primes.GetLargest(); }
    const CString& GetFrameClassName() const { return m_strFrameClass; }

    // How far the worker counts unless Tools > Options says otherwise.
    static constexpr int kWorkerSteps = 5;

    // What the menus do at the application's level.
    // Starts the worker with the Options' settings: the value it counts to, 0 when it could
    // not start.
    int StartWorker(HWND target);
    void WalkAutomation();
    // The --automation-client mode: drives the running demo from this other process.
    bool RunAutomationClient();
    void OpenMissingFile();
    std::string LoadSavedNotes() const;
    void SaveNotes(const std::string& text);

    // A line per frame: its title and its history.
    void PrintFrames();
    std::string GetProfilePath() const;
    std::string GetConfigDir() const { return m_strConfigDir; }
    // With --screenshot DIR: writes each frame's image to DIR/<name>-frame-<n>.png, once its
    // paint is done.
    void WriteScreenshots(const std::string& name);

private:
    CounterModel m_model;
    PrimeFinder m_primes;
    std::unique_ptr<DemoFront> m_front;
    CString m_strFrameClass;
    std::string m_strConfigDir;
    std::string m_strScreenshotDir;
    bool m_bHelpOnly = false;
    DWORD m_dwActiveObject = 0; // the application's registration in the running-object table
};
