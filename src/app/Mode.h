#pragma once

namespace tarnel {

// The window's two modes, and the view that Analyse Mode shows.
enum class Mode { Edit, Analyse };
enum class AnalysisView { CriticalPath, Gantt, Schedule };

}  // namespace tarnel
