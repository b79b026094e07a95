// AFXIdleFunction: work that the application runs while the user-interface thread has no
// messages. A program derives from it, overrides Execute and registers the object with
// AFXApp::RegisterIdleFunction; the application runs one registered function per idle call.
#pragma once

// Work run at idle time (see above).
class AFXIdleFunction {
public:
    // The work to do at idle time. The answer is not used by the application.
    virtual bool Execute() const;
    // Does not unregister: the owner unregisters the object before destroying it.
    virtual ~AFXIdleFunction();

    // Copies nothing: the base holds no state. The copy is not registered.
    AFXIdleFunction(const AFXIdleFunction& source);
    // Assigns nothing; registration is unchanged.
    AFXIdleFunction& operator=(const AFXIdleFunction& source);

protected:
    // For derived classes only.
    AFXIdleFunction();
};
