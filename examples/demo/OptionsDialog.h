// The demo's Options dialog (Tools > Options...): the user's name, and how the worker thread
// counts. The settings live in the [Options] section of the demo's profile, afxdemo.ini; the
// dialog exchanges them with its controls and checks them before OK takes them.
#pragma once

#include "platform/framework/Afx.h"

#include <string>

// The settings as the profile keeps them.
struct DemoOptions {
    CString userName;
    int workerCount = 5; // 1 to 100; DemoApp::kWorkerSteps when unset
    int traceWorker = 1; // BST_CHECKED or BST_UNCHECKED
    int speed = 1;       // 0 slow, 1 normal, 2 fast
    int priority = 2;    // index into PriorityNames()

    // Reads the settings, defaults for missing keys and values out of range.
    static DemoOptions Load(const std::string& profilePath);
    void Save(const std::string& profilePath) const;

    // The worker's pause between two values.
    int DelayMs() const;
    // The worker's thread priority.
    int ThreadPriority() const;
    // The priorities' names, in the list's order.
    static const char* const* PriorityNames(int& count);
};

class OptionsDialog : public CDialog {
public:
    explicit OptionsDialog(DemoOptions options, CWnd* pParent = nullptr);

    // Shows the dialog over pParent with the profile's settings, and saves them when it ends
    // with OK. Answers the dialog's result.
    static INT_PTR Run(CWnd* pParent, const std::string& profilePath);

    DemoOptions m_options;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnNameChange();
    void OnDefaults();

    DECLARE_MESSAGE_MAP()
};
