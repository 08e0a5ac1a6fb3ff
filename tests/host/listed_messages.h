// The tests' way back from a text a host reported to its entry in
// core/messages.h.  The plug-ins never look a text up: each check names its
// entry, and its identifier comes from there; the tests read the texts a
// call gave and ask which entry they are.
#ifndef MEXHOST_LISTED_MESSAGES_H
#define MEXHOST_LISTED_MESSAGES_H

#include "messages.h"

#include <string>

namespace mexhost {

// The mnemonic of the error listed with exactly `text`, or null.
inline const char* listedErrorMnemonic(const std::string& text)
{
    for (const ising::ListedMessage& m : ising::errorMessages)
        if (text == m.text)
            return m.mnemonic;
    return nullptr;
}

}  // namespace mexhost

#endif
