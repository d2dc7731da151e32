#pragma once
// Stored passwords in the tools: the text form carries them plain, the files scrambled.
#include "model/Component.h"

namespace vellum::textform {

// Applies ScrambleText to every scrambled text of `object` and of its collection items; being its
// own inverse, the same call turns stored passwords plain and plain ones stored.
void ScramblePasswords(TStreamable& object);

// Refuses a password that is the mask dump prints in its place: it was copied from a dump and
// is not the password.
void RefuseMaskedPasswords(const TStreamable& object);

}  // namespace vellum::textform
