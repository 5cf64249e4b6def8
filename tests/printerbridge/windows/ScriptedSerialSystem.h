#pragma once
// The Windows serial transport's DOS device names and modem lines as a test scripts them:
// wine keeps no DOS device name longer than 4 characters (so the test links the alias into
// its prefix itself, see LinuxPrinter::AttachSerialLine), and a pseudo-terminal has no
// modem lines. Modem::System asks the system, which under wine cannot tell.

#include "SerialPortSystem.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class ScriptedSerialSystem : public SerialPortSystem
{
public:
    enum class Modem
    {
        DsrOn,
        DsrOff,
        System,
    };

    bool DosDeviceExists(const char* strName, DWORD& dwError) const override
    {
        m_queried.push_back(strName);
        dwError = m_aliases.count(strName) != 0 ? 0 : m_dwQueryError;
        return dwError == 0;
    }

    bool DefineDosDeviceName(const char* strName, const char* strTarget) const override
    {
        if (!m_bDefinable)
            return false;
        m_defined.emplace_back(strName, strTarget);
        return true;
    }

    bool ModemStatus(HANDLE hComm, DWORD& dwStatus) const override
    {
        if (m_modem == Modem::System)
            return SerialPortSystem::System().ModemStatus(hComm, dwStatus);
        dwStatus = m_modem == Modem::DsrOn ? MS_DSR_ON | MS_CTS_ON : MS_CTS_ON;
        return true;
    }

    // An alias that exists already.
    void AddAlias(const std::string& strName) { m_aliases.insert(strName); }
    // What a query of a missing name reports (ERROR_FILE_NOT_FOUND unless changed).
    void SetQueryError(DWORD dwError) { m_dwQueryError = dwError; }
    void SetDefinable(bool bDefinable) { m_bDefinable = bDefinable; }
    void SetModem(Modem modem) { m_modem = modem; }

    const std::vector<std::string>& Queried() const { return m_queried; }
    // The names defined, each with its target.
    const std::vector<std::pair<std::string, std::string>>& Defined() const { return m_defined; }

private:
    std::set<std::string> m_aliases;
    DWORD m_dwQueryError = ERROR_FILE_NOT_FOUND;
    bool m_bDefinable = true;
    Modem m_modem = Modem::DsrOn;
    mutable std::vector<std::string> m_queried;
    mutable std::vector<std::pair<std::string, std::string>> m_defined;
};
