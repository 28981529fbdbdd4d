#pragma once

#include <QValidator>

namespace Quillo {

// The digits of `typed` that may form a deletion code: its ASCII digits in their order (every
// other character dropped, other scripts' and full-width digits too), at most six.
QString filteredDeletionCode(QStringView typed);

// Keeps a code field to filteredDeletionCode() of whatever is typed or pasted into it, so that
// the field never shows a character the code cannot hold.
class DeletionCodeValidator final : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
};

} // namespace Quillo
