/*
 * Stores the selected page through publish, handing it the signal for the change.
 */
#include "MainWindow/Navigation/MainNavigationModel.h"

#include "Support/Publish.h"

namespace Quillo {

void MainNavigationModel::setSelection(MainSection section)
{
    publish(*this, m_selection, section, &MainNavigationModel::selectionChanged);
}

} // namespace Quillo
