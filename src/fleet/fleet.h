// Network publishing: the machine's state to the shop's systems, through
// the publishers of fleet/publisher.h, each off unless configured. The main
// loop hands a snapshot over after each pass and never waits for the
// network; nothing from the network reaches a record, a key or the switch.
//
//   FleetConfigure  before any thread: every publisher checks its options
//                   and reads its secrets
//   FleetStart      after the screens are set up: starts what is configured
//   FleetTerminal   before FleetStart: the device's name, the journal's file
//   FleetCounters   main loop, after each pass, before FleetPass
//   FleetPass       main loop, after each pass
//   FleetStop       at the end: the publishers ended, the last started first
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

// `where`: where each option was set; `warnings` (may be null) gets a line
// for each setting taken that should be mended (a secret file others may read).
bool FleetConfigure(const FleetOptions& options, std::string* error,
                    const SettingOrigins& where = {}, std::vector<std::string>* warnings = nullptr);
void FleetTerminal(const std::string& device, const std::string& journal_file);
void FleetStart(FleetCaptureFn capture);
// The link's counters as the pass's diagnosis read them and the alarms the
// journal has written; the cycle phase and the last frames are read here.
void FleetCounters(const OpsLink& link, const AlarmTally& alarms);
void FleetPass(int fn1, int fn2, int fn3, int fn4, uint8_t prep);
void FleetStop();
