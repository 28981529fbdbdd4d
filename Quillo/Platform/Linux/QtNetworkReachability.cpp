/*
 * Maps Qt's reachability to a State and emits stateChanged() when the mapped value differs from
 * the last. startWatching() sets this up once, and update() does the mapping.
 */
#include "Platform/Linux/QtNetworkReachability.h"

#include "Support/Log.h"

#include <QNetworkInformation>

namespace Quillo {

void QtNetworkReachability::startWatching()
{
    if (watching)
        return;
    watching = true;
    // Without a backend there is no instance() to connect to: the state stays unknown, and later
    // calls return early.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        Log::info(LogCategory::performance, LogLine(u"network_reachability_unavailable"));
        return;
    }
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
        &QtNetworkReachability::update);
    // The signal tells only of later changes, so the present value is read here.
    update();
}

void QtNetworkReachability::update()
{
    State next = State::unknown;
    switch (QNetworkInformation::instance()->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        break;
    case QNetworkInformation::Reachability::Disconnected:
        next = State::offline;
        break;
    // A local or site network may be the one the backend is on.
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        next = State::online;
        break;
    }
    // Going from Site to Online, for example, maps to online both times and emits nothing.
    if (next == current)
        return;
    current = next;
    Q_EMIT stateChanged();
}

} // namespace Quillo
