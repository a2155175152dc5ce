#pragma once

#include "Answer.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class RootState;
struct Invocation;

// "xcrun simctl SUBCOMMAND ...": each family of subcommands lives in its own source file and
// registers its names with one static Registration each, so that adding one touches no other
// file. The simulated world is the root state's "runtimes", "deviceTypes" and "simulators".
namespace Simctl {

// The status simctl ends with when a device it is given does not exist.
constexpr int invalidDeviceStatus = 164;

struct Call
{
    const Invocation &invocation;
    const RootState &root;
    // As it was when simctl started; subcommands that change it go through root.update().
    const QJsonObject &state;
    // After the subcommand's name.
    QStringList arguments;
};

using Subcommand = std::function<int(const Call &call)>;

struct Registration
{
    Registration(const QString &name, Subcommand subcommand);
};

// What simctl prints when CoreSimulator refuses a request: the error's domain and code, then
// the message, on standard error; the status is the code's low byte, as simctl exits with it.
GeneratedAnswer simulatorError(int code, const QString &message);

} // namespace Simctl
