#pragma once

#include <functional>

// How a program ends. Each program (and each test) registers what its end needs: the steps that close
// what it holds, which StopApplication runs first (the desktop application and the worker close the
// database), and the hook that ends the process (a window program quits its event loop, tests throw
// instead). The hook must not return; if it does, the process exits all the same, so nothing after
// StopApplication or EndProgram runs.
using TCloseStep = std::function<void()>;
using TEndHook = std::function<void(int iExitCode)>;

// Adds a step that StopApplication runs before the program ends; the steps run in the order added, and a
// step that fails keeps neither the others nor the end from happening.
void AddCloseStep(TCloseStep step);
// Replaces the hook; without one the process ends with std::exit.
void SetEndOfProgramHook(TEndHook hook);
// Forgets the close steps and the hook (tests, between cases).
void ResetEndOfProgram();

// Runs the close steps, then ends the program through the hook.
[[noreturn]] void StopApplication(int iExitCode = 0);
// Ends the program through the hook without the close steps (for a program that closed what it held).
[[noreturn]] void EndProgram(int iExitCode);
