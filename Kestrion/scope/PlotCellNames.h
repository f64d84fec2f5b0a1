#pragma once

#include "ScopePlot.h"

#include <QtCore/qnamespace.h>

// Short names for writing a plot's cell tables: how a text sits in its cell, and the edges a
// cell's sides hang from (the window's zero, the plot's left, right or bottom edge, the grid row).
namespace plotcell {

inline constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
inline constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;
inline constexpr int kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

inline constexpr PlotAnchor O = PlotAnchor::Zero;
inline constexpr PlotAnchor L = PlotAnchor::Left;
inline constexpr PlotAnchor R = PlotAnchor::Right;
inline constexpr PlotAnchor B = PlotAnchor::Bottom;
inline constexpr PlotAnchor Y = PlotAnchor::Row;

} // namespace plotcell
