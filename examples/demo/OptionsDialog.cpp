/*
 * Moves a set of worker settings between a profile section and a dialog's controls. Run loads them
 * into a dialog object, the data exchange carries them to and from the controls while it is open,
 * and only an OK result writes them back. Load replaces an out-of-range number with its default,
 * so tables can be indexed with loaded settings. DelayMs and ThreadPriority turn the stored
 * indexes into real values.
 */
#include "examples/demo/OptionsDialog.h"

#include "examples/demo/OptionsResource.h"
#include "profile/AFXProfile.h"

#include <cstdio>
#include <utility>

namespace {

const char* const kSection = "Options";
// Parallel to kPriorities: the same index must mean the same priority in both, and it is also the
// list box position.
const char* const kPriorityNames[] = {"Lowest", "Below normal", "Normal"};
const int kPriorities[] = {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL,
                           THREAD_PRIORITY_NORMAL};
constexpr int kPriorityCount = int(sizeof kPriorities / sizeof kPriorities[0]);

// Out-of-range values go to the fallback, not to the nearest bound: a worker count of 101 with
// limits 1 to 100 becomes 5, not 100.
int clamp(int value, int low, int high, int fallback) {
    return value < low || value > high ? fallback : value;
}

} // namespace

DemoOptions DemoOptions::Load(const std::string& profilePath) {
    AFXProfile profile(profilePath.c_str());
    DemoOptions options;
    options.userName = profile.ReadString("", "UserName", kSection).c_str();
    options.workerCount = clamp(int(profile.ReadInt(5, "WorkerCount", kSection)), 1, 100, 5);
    options.traceWorker = profile.ReadBool(1, "TraceWorker", kSection) ? BST_CHECKED : 0;
    options.speed = clamp(int(profile.ReadInt(1, "Speed", kSection)), 0, 2, 1);
    options.priority =
        clamp(int(profile.ReadInt(2, "Priority", kSection)), 0, kPriorityCount - 1, 2);
    return options;
}

void DemoOptions::Save(const std::string& profilePath) const {
    AFXProfile profile(profilePath.c_str());
    profile.WriteString(userName, "UserName", kSection);
    profile.WriteInt(workerCount, "WorkerCount", kSection);
    profile.WriteBool(traceWorker == BST_CHECKED, "TraceWorker", kSection);
    profile.WriteInt(speed, "Speed", kSection);
    profile.WriteInt(priority, "Priority", kSection);
}

int DemoOptions::DelayMs() const {
    // The index is checked again because the fields are public and an exchange can leave -1 when
    // no button is selected; that gives 10 ms, as for speed 1.
    static const int delays[] = {50, 10, 1};
    return delays[clamp(speed, 0, 2, 1)];
}

int DemoOptions::ThreadPriority() const {
    return kPriorities[clamp(priority, 0, kPriorityCount - 1, 2)];
}

const char* const* DemoOptions::PriorityNames(int& count) {
    count = kPriorityCount;
    return kPriorityNames;
}

BEGIN_MESSAGE_MAP(OptionsDialog, CDialog)
ON_EN_CHANGE(IDC_OPTIONS_NAME, OnNameChange)
ON_BN_CLICKED(IDC_OPTIONS_DEFAULTS, OnDefaults)
END_MESSAGE_MAP()

OptionsDialog::OptionsDialog(DemoOptions options, CWnd* pParent)
    : CDialog(IDD_OPTIONS, pParent), m_options(std::move(options)) {}

INT_PTR OptionsDialog::Run(CWnd* pParent, const std::string& profilePath) {
    OptionsDialog dlg(DemoOptions::Load(profilePath), pParent);
    INT_PTR result = dlg.DoModal();
    if (result != IDOK) {
        std::printf("  options: closed without saving (%d)\n", int(result));
        return result;
    }
    dlg.m_options.Save(profilePath);
    // Loading again shows what the profile holds after the range checks, which also keep priority
    // a valid index into names below.
    DemoOptions saved = DemoOptions::Load(profilePath);
    int count = 0;
    const char* const* names = DemoOptions::PriorityNames(count);
    std::printf("  options: saved; read back name \"%s\", worker counts to %d, %s, speed %d, "
                "priority %s\n",
                saved.userName.GetString(), saved.workerCount,
                saved.traceWorker ? "traced" : "not traced", saved.speed, names[saved.priority]);
    return result;
}

BOOL OptionsDialog::OnInitDialog() {
    // The list is filled before the first exchange selects in it.
    int count = 0;
    const char* const* names = DemoOptions::PriorityNames(count);
    for (int i = 0; i < count; ++i)
        SendDlgItemMessage(IDC_OPTIONS_PRIORITY, LB_ADDSTRING, 0, LPARAM(names[i]));
    return CDialog::OnInitDialog();
}

// Runs in both directions, as pDX says. Each DDV check follows the DDX call of its own control,
// because a failed check sends the focus to the control exchanged last.
void OptionsDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_OPTIONS_NAME, m_options.userName);
    DDV_MaxChars(pDX, m_options.userName, 30);
    DDX_Text(pDX, IDC_OPTIONS_COUNT, m_options.workerCount);
    DDV_MinMaxInt(pDX, m_options.workerCount, 1, 100);
    DDX_Check(pDX, IDC_OPTIONS_TRACE, m_options.traceWorker);
    DDX_Radio(pDX, IDC_OPTIONS_SLOW, m_options.speed);
    DDX_LBIndex(pDX, IDC_OPTIONS_PRIORITY, m_options.priority);
}

void OptionsDialog::OnNameChange() {
    CString name;
    // Reads the control itself, since m_options.userName holds only the text of the last exchange;
    // an empty name clears the greeting.
    GetDlgItemText(IDC_OPTIONS_NAME, name);
    CString greeting;
    if (!name.IsEmpty())
        greeting = "Hello, " + name + "!";
    SetDlgItemText(IDC_OPTIONS_GREETING, greeting);
}

void OptionsDialog::OnDefaults() {
    // The worker's settings go back to their defaults; the name typed so far stays.
    CString name;
    GetDlgItemText(IDC_OPTIONS_NAME, name);
    m_options = DemoOptions();
    m_options.userName = name;
    UpdateData(FALSE);
}
