#pragma once

#include "Platform/ComputerNaming.h"

namespace Quillo {

// The pretty host name systemd-hostnamed keeps (what the desktop's settings call the device
// name), else the machine's host name.
class HostnamedComputerName final : public ComputerNaming
{
public:
    QString computerName() override;
};

} // namespace Quillo
