#pragma once
// Where a window centres itself as it shows: the rectangle of the window it
// belongs to, handed in by whoever creates it; none while there is nothing to
// centre on (the window then stays where it is).
#include <QRect>
#include <functional>
#include <optional>

using CentreArea = std::function<std::optional<QRect>()>;
