#pragma once

#include <QStringList>

namespace Quillo {

// The personal vocabulary as a dictation sees it: the terms handed to the speech service.
class DictationVocabulary
{
public:
    virtual ~DictationVocabulary() = default;

    // The signed-in user's terms in their order when they form a valid vocabulary, else none.
    virtual QStringList contextTerms() const = 0;
};

} // namespace Quillo
