// SPDX-License-Identifier: MIT
// The benchmark's figures over a segment's frame times (ms, in the order drawn): median,
// 99th percentile, slowest, and how far single frames stand out from their neighbours.
#pragma once
#include <vector>

// The middle value (the upper of the two middle ones); 0 without values.
double medianOf(std::vector<double> values);
// The value 99 % of the values stay at or under (nearest rank); 0 without values.
double percentile99Of(std::vector<double> values);
// The largest value; 0 without values.
double slowestOf(const std::vector<double>& values);
// The 99th percentile of each frame's time over the median of the nine frames around
// it (fewer at the ends): a stall stands out from its neighbours, while a change of
// scene or view lasts and so does not. 1 for frames as slow as their neighbours; 0
// without values.
double spike99Of(const std::vector<double>& times);
