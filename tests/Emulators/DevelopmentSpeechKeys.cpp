/*
 * Issues speech keys made of a fixed prefix and a fresh UUID's 32 hex digits; keyIssued is emitted
 * before issue returns, so a directly connected listener knows the key before the caller.
 */
#include "Emulators/DevelopmentSpeechKeys.h"

#include "Emulators/DevelopmentBackend.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace Quillo {

DevelopmentSpeechKeys::DevelopmentSpeechKeys(DevelopmentBackend &backend) : QObject(&backend) { }

DevelopmentSpeechKeys *DevelopmentSpeechKeys::of(DevelopmentBackend &backend)
{
    return backend.findChild<DevelopmentSpeechKeys *>(QString(), Qt::FindDirectChildrenOnly);
}

QString DevelopmentSpeechKeys::issue()
{
    QString key = u"dev-speech-"_s + QUuid::createUuid().toString(QUuid::Id128);
    Q_EMIT keyIssued(key);
    return key;
}

} // namespace Quillo
