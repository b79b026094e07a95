//{{NO_DEPENDENCIES}}
// Identifiers shared by classic.rc and the sources.
//
#define IDR_MAINFRAME 128
#define IDS_READY 129
#define IDS_WORK_DONE 130
#define IDS_REGISTRY_KEY 131

#define ID_VIEW_CLOCK 32771
#define ID_VIEW_COUNTER 32772
#define ID_VIEW_LOG 32773
#define ID_WORK_START 32774
#define ID_COUNTER_ADD 32775
#define ID_EDIT_RESET 32776

#define IDC_VIEW_PANE 1000

// Next default values for new objects
//
#ifdef APSTUDIO_INVOKED
#ifndef APSTUDIO_READONLY_SYMBOLS
#define _APS_NEXT_RESOURCE_VALUE 132
#define _APS_NEXT_COMMAND_VALUE 32777
#define _APS_NEXT_CONTROL_VALUE 1001
#define _APS_NEXT_SYMED_VALUE 101
#endif
#endif
