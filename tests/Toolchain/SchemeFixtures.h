#pragma once

// A scheme file with launch settings in every state the reader must tell apart: enabled, disabled,
// without the flag, in lower case, without their attributes, nested deeper in the launch action,
// repeated, and in the test and profile actions. Kept in a header: moc skips a source file that
// holds a raw string like this one.
inline constexpr char schemeWithEveryKindOfSetting[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Scheme LastUpgradeVersion = "1640" version = "1.7">
   <TestAction buildConfiguration = "Debug">
      <CommandLineArguments>
         <CommandLineArgument argument = "-TestOnly YES" isEnabled = "YES"></CommandLineArgument>
      </CommandLineArguments>
      <EnvironmentVariables>
         <EnvironmentVariable key = "TEST_ONLY" value = "1" isEnabled = "YES"></EnvironmentVariable>
      </EnvironmentVariables>
   </TestAction>
   <LaunchAction buildConfiguration = "Debug">
      <CommandLineArguments>
         <CommandLineArgument argument = "-Verbose YES" isEnabled = "YES"></CommandLineArgument>
         <CommandLineArgument argument = "--disabled" isEnabled = "NO"></CommandLineArgument>
         <CommandLineArgument argument = "--no-flag"></CommandLineArgument>
         <CommandLineArgument argument = "--lower-case" isEnabled = "yes"></CommandLineArgument>
         <CommandLineArgument isEnabled = "YES"></CommandLineArgument>
      </CommandLineArguments>
      <AdditionalOptions>
         <Nested>
            <CommandLineArgument argument = "deep" isEnabled = "YES"/>
         </Nested>
      </AdditionalOptions>
      <EnvironmentVariables>
         <EnvironmentVariable key = "MODE" value = "first" isEnabled = "YES"></EnvironmentVariable>
         <EnvironmentVariable key = "MODE" value = "second" isEnabled = "YES"></EnvironmentVariable>
         <EnvironmentVariable key = "OFF" value = "1" isEnabled = "NO"></EnvironmentVariable>
         <EnvironmentVariable key = "NO_VALUE" isEnabled = "YES"></EnvironmentVariable>
         <EnvironmentVariable key = "EMPTY" value = "" isEnabled = "YES"></EnvironmentVariable>
      </EnvironmentVariables>
   </LaunchAction>
   <ProfileAction buildConfiguration = "Release">
      <CommandLineArguments>
         <CommandLineArgument argument = "-ProfileOnly" isEnabled = "YES"></CommandLineArgument>
      </CommandLineArguments>
   </ProfileAction>
</Scheme>
)xml";
