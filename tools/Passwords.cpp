/*
 * Walks a TStreamable's property list, descending into every collection item at any depth.
 * ScramblePasswords rewrites each scrambled text property in place with ScrambleText.
 * RefuseMaskedPasswords reads the same properties without changing them and throws at the first
 * one whose value is exactly kPasswordMask, naming its class and property.
 */
#include "tools/Passwords.h"

#include "model/Properties.h"
#include "model/Scramble.h"
#include "tools/TextForm.h"

namespace vellum::textform {

void ScramblePasswords(TStreamable& object)
{
    // Texts not marked scrambled and properties of other kinds are left alone.
    for (const PropInfo& prop : object.Properties()) {
        if (prop.kind == PropKind::Text && prop.scrambled) {
            std::string& text = prop.text(object);
            // prop.text returns a reference into the object, so the assignment changes the
            // property itself.
            text = ScrambleText(text);
        } else if (prop.kind == PropKind::Collection) {
            TCollectionBase& items = prop.collection(object);
            for (int i = 0; i < items.Count(); ++i)
                ScramblePasswords(items.ItemAt(i));
        }
    }
}

void RefuseMaskedPasswords(const TStreamable& object)
{
    for (const PropInfo& prop : object.Properties()) {
        // Only a value equal to the whole mask is refused; a password that merely contains it
        // passes.
        if (prop.kind == PropKind::Text && prop.scrambled && prop.getText(object) == kPasswordMask)
            throw VlError(std::string(object.ClassName()) + "." + std::string(prop.name) + " is '" +
                          std::string(kPasswordMask) +
                          "', the mask dump prints; give the password itself");
        if (prop.kind == PropKind::Collection) {
            // Items are checked in order, so the error names the first masked password met, depth
            // first.
            const TCollectionBase& items = prop.getCollection(object);
            for (int i = 0; i < items.Count(); ++i)
                RefuseMaskedPasswords(items.ItemAt(i));
        }
    }
}

}  // namespace vellum::textform
