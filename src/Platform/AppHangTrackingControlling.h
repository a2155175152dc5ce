#pragma once

// Application-hang detection that can be paused while the main thread is knowingly held, as it
// is by a modal alert. Calls come in pairs: pause(), then resume() whatever the alert answered.
class AppHangTrackingControlling
{
public:
    virtual ~AppHangTrackingControlling() = default;

    virtual void pause() = 0;
    virtual void resume() = 0;
};
