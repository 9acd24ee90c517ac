// Where the port trace goes, event by event as the run makes it, so that a long run's trace
// need not be held in memory.
#pragma once

#include "platform/trace_format.hpp"

namespace km7::sim {

class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void Record(const TraceEvent& event) = 0;
};

}  // namespace km7::sim
