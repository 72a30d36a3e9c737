// HostException: what the host raises when one of its operations fails inside a call.
// Callers that must go on (the retargeting's per-bone guards) catch everything a host call
// raises; this type lets a test or a trace tell a host fault from anything else.
#pragma once

#include <stdexcept>
#include <string>

#include "host/HostExport.h"

class OSTRA_HOST_API HostException : public std::runtime_error {
public:
    explicit HostException(const std::string& what);
    ~HostException() override;
};
