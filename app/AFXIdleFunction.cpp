/*
 * Supplies the do-nothing base for idle work: Execute answers false unless a derived class
 * overrides it.
 */
#include "app/AFXIdleFunction.h"

AFXIdleFunction::AFXIdleFunction() = default;
AFXIdleFunction::~AFXIdleFunction() = default;
AFXIdleFunction::AFXIdleFunction(const AFXIdleFunction&) = default;
AFXIdleFunction& AFXIdleFunction::operator=(const AFXIdleFunction&) = default;

bool AFXIdleFunction::Execute() const {
    return false;
}
