#pragma once

#include "Platform/AppHangTrackingControlling.h"

// Hang tracking of the one crash- and error-reporting client of the process.
class CrashReporterHangTrackingController final : public AppHangTrackingControlling
{
public:
    void pause() override;
    void resume() override;
};
