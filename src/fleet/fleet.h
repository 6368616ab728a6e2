// Network publishing: the machine's state to an MQTT broker and a read-only
// view in a browser, both off unless configured. The main loop hands a
// snapshot over after each pass and never waits for the network; nothing
// from the network reaches a record, a key or the switch.
//
//   FleetConfigure  before any thread: checks the options, reads the secrets
//   FleetStart      after the screens are set up: starts what is configured
//   FleetTerminal   before FleetStart: the device's name, the journal's file
//   FleetCounters   main loop, after each pass, before FleetPass
//   FleetPass       main loop, after each pass
//   FleetStop       at the end: "offline" to the broker, threads ended
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fleet/ops.h"
#include "fleet/options.h"

// Writes the captured area's colour indices, row by row from the top (the
// pixels the F5 capture writes).
constexpr int kFleetPictureW = 328, kFleetPictureH = 248;
using FleetCaptureFn = void (*)(uint8_t* indices);

// `where` and `warnings` as ResolveFleet takes them (fleet/options.h).
bool FleetConfigure(const FleetOptions& options, std::string* error,
                    const SettingOrigins& where = {}, std::vector<std::string>* warnings = nullptr);
void FleetTerminal(const std::string& device, const std::string& journal_file);
void FleetStart(FleetCaptureFn capture);
// The link's counters as the pass's diagnosis read them and the alarms the
// journal has written; the cycle phase and the last frames are read here.
void FleetCounters(const OpsLink& link, const AlarmTally& alarms);
void FleetPass(int fn1, int fn2, int fn3, int fn4, uint8_t prep);
void FleetStop();
