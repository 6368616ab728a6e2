// The controller link's logic, free of any device: the frame receiver `Com`
// (one call per received byte), the tick steps `Timer`, the record intake
// `RecvSts` and the panel-state transmitter `SendSts`.
//
// Threads: Com and Timer run on the link thread, always with LinkLock held;
// RecvSts and SendSts run on the main loop and take LinkLock themselves for
// the hand-over. The flags the main loop reads between passes are atomics.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "link/link_stats.h"

extern std::mutex LinkLock;

// The last accepted frame: type, length, 256 data bytes (guarded by
// LinkLock). The receiver's working state is in com_internal.h.
extern uint8_t dbuf2[258];

// Flags the main loop reads between passes.
extern std::atomic<uint8_t> bflag;   // blink phase 0x00 / 0xFF
extern std::atomic<uint8_t> ComErr;  // link lost

// Counts accepted frames, so the platform can wake the main loop on one.
extern std::atomic<uint32_t> FramesAccepted;

// The device hook for outgoing panel messages: writes one whole message or
// drops it, never blocking for more than a few milliseconds. Null = no link.
using ComSendFn = void (*)(const uint8_t* bytes, size_t n);
extern ComSendFn ComSend;

// The last frame of each type 'U'..'Z' that RecvSts took, as dbuf2 held it
// (all zero before the first). Main thread.
extern uint8_t LastTaken[kFrameTypes][258];

// The link's state the last RecvSts took, by counts since ComInitState: the
// frames accepted and the ticks run by then. Main thread.
struct IntakePoint {
  uint64_t frames = 0;
  uint64_t ticks = 0;
};
extern IntakePoint LastIntake;

void Com(uint8_t byte);  // caller holds LinkLock
// Bytes as they came from the device: counted, then Com for each.
void ComBytes(const uint8_t* bytes, size_t n);  // caller holds LinkLock
// Com without its counters, only to measure what they cost.
void ComUncounted(uint8_t byte);  // caller holds LinkLock
void Timer();                     // caller holds LinkLock
// What n calls of Timer do, in a time that does not grow with n (a replay
// over a long idle gap).
void TimerRun(uint64_t n);  // caller holds LinkLock
void RecvSts(const uint8_t* len);
void SendSts();
// True while SendSts still has a message to send for the current Prep and
// Fn1..Fn4 (the main loop then runs its passes back to back). Main thread.
bool SendPending();

// A new connection (InitCOM, reconnect): the receiver starts afresh, and the
// full panel state goes out on the next pass instead of up to three seconds
// later.
void ComConnected();  // caller holds LinkLock
// Everything of the link back to its start values (program start, tests).
void ComInitState();
