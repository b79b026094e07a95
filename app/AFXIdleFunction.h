// AFXIdleFunction: work that the application runs while the user-interface thread has no
// messages. A program derives from it, overrides Execute and registers the object with
// AFXApp::RegisterIdleFunction; the application runs one registered function per idle call.
#pragma once

class AFXIdleFunction {
public:
    // The work to do at idle time. The answer is not used by the application.
    virtual bool Execute() const;
    // Does not unregister: the owner unregisters the object before destroying it.
    virtual ~AFXIdleFunction();

    AFXIdleFunction(const AFXIdleFunction& source);
    AFXIdleFunction& operator=(const AFXIdleFunction& source);

protected:
    AFXIdleFunction();
};
