// The HTML of the view's page (served as "/").
#pragma once

extern const char kViewPage[];
