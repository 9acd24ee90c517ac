// I/O port access. Every call is exactly one bus cycle of its width, in program order: the
// flash-mode protocol signals by successive writes to one register, so nothing may be cached,
// merged or reordered on the way to the installed bus.
#pragma once

#include "platform/types.hpp"

namespace km7 {

class PortBus {
public:
    virtual ~PortBus() = default;
    virtual BYTE ReadByte(WORD port) = 0;
    virtual void WriteByte(WORD port, BYTE value) = 0;
    virtual WORD ReadWord(WORD port) = 0;
    virtual void WriteWord(WORD port, WORD value) = 0;
};

// Installs the bus that the four port functions reach; returns the one it replaces (null
// when none was installed). The caller keeps ownership. With no bus installed a cycle is a
// programming error (abort).
PortBus* InstallPortBus(PortBus* bus);
PortBus* InstalledPortBus();

namespace detail {
// The bus every cycle goes to, never null: with none installed, one that aborts. The port
// functions forward inline, since a flash update is tens of millions of cycles.
extern PortBus* portBus;
}  // namespace detail

inline BYTE inportb(WORD port) { return detail::portBus->ReadByte(port); }
inline void outportb(WORD port, BYTE value) { detail::portBus->WriteByte(port, value); }
inline WORD inport(WORD port) { return detail::portBus->ReadWord(port); }
inline void outport(WORD port, WORD value) { detail::portBus->WriteWord(port, value); }

}  // namespace km7
