#pragma once

namespace kit::test {

// The kit's process-wide services as a process starting on a phone has them: the bridge, the
// platform and market tables, the components, pay, the user centre, ads and the QQ centre. For
// tests and fuzz targets, beside engine::test::resetEngine.
void resetKit();

}  // namespace kit::test
