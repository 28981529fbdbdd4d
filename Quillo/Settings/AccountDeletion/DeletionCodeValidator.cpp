#include "Settings/AccountDeletion/DeletionCodeValidator.h"

namespace Quillo {

namespace {

constexpr qsizetype codeLength = 6;

} // namespace

QString filteredDeletionCode(QStringView typed)
{
    QString digits;
    for (const QChar character : typed) {
        if (digits.size() == codeLength)
            break;
        if (character >= u'0' && character <= u'9')
            digits.append(character);
    }
    return digits;
}

QValidator::State DeletionCodeValidator::validate(QString &input, int &position) const
{
    // The cursor stays after the character it followed, or after what is left before it.
    position = int(filteredDeletionCode(QStringView(input).left(position)).size());
    input = filteredDeletionCode(input);
    return Acceptable;
}

} // namespace Quillo
