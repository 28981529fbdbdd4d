/*
 * Points descriptor 2 at a temporary file and restores the saved descriptor on destruction. The
 * flushes keep text buffered before, during and after the capture on its proper side.
 */
#include "Fakes/StderrCapture.h"

#include <cstdio>
#include <stdexcept>

#include <unistd.h>

namespace Quillo {

StderrCapture::StderrCapture()
{
    if (!file.open())
        throw std::runtime_error("cannot create a file for standard error");
    std::fflush(stderr);
    savedDescriptor = ::dup(STDERR_FILENO);
    if (savedDescriptor < 0 || ::dup2(file.handle(), STDERR_FILENO) < 0)
        throw std::runtime_error("cannot redirect standard error");
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    ::dup2(savedDescriptor, STDERR_FILENO);
    ::close(savedDescriptor);
}

QByteArray StderrCapture::captured()
{
    std::fflush(stderr);
    // Both descriptors share one file offset, so reading through to the end also puts it back
    // where the next write must go.
    file.seek(0);
    return file.readAll();
}

} // namespace Quillo
