// AFXSubject and AFXChanged are the program's own model types. The library relies on only this
// much of a subject: a polymorphic class whose second and third virtual operations are Attach
// and Detach. A change record is only ever passed on by reference, so any type serves.
#pragma once

class AFXChanged;
class AFXObserver;

// A model object that observers (views among them) attach to; the program derives its own.
class AFXSubject {
public:
    // The first slot belongs to the program's subject; the library never calls through it.
    virtual ~AFXSubject() = default;
    // From now on the subject calls the observer's Update when it changes.
    virtual void Attach(AFXObserver* pObserver) = 0;
    // The subject forgets the observer and never calls it again.
    virtual void Detach(AFXObserver* pObserver) = 0;
};
