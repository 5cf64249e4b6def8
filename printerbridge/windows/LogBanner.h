#pragma once
// The lines the Windows log set-up writes under the native's name: a line of 41 asterisks,
// "DLL Path: <this DLL's file>", "DLL Version: <version>", "Application Path: <the
// process's program>" and the asterisks again. The version is "%d.%d%d" of the second,
// third and fourth part of the file version in the DLL's version resource (0.1.3.5 shows as
// 1.35); without a readable resource the DLL's path stands in its place.

#include <cstddef>
#include <string>
#include <vector>

// The banner's texts, in order. They are gathered before the set-up takes the logger's lock,
// which then writes them together with the change (LogSetup.h): the loader's lock, which
// reading a module's file name and version takes, is never waited for under the logger's.
std::vector<std::string> LogBannerTexts();

// The version text of the module file at strPath into strVersion; false when the file has
// no version resource or it cannot be read.
bool ModuleVersionText(const char* strPath, char* strVersion, size_t dwSize);
