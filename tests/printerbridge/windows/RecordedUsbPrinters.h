#pragma once
// USB printer interfaces as a machine with the printer driver would list them, recorded for
// the Windows USB transport's search: wine has no USB printer interface, and its
// configuration manager cannot list device interfaces. An entry marked unreadable stands for
// an interface whose details the system fails to give.

#include "UsbPrinterInterfaces.h"

#include <string>
#include <utility>
#include <vector>

class RecordedUsbPrinters : public UsbPrinterInterfaces
{
public:
    struct Entry
    {
        UsbPrinterInterface printer;
        bool bUnreadable = false;
    };

    RecordedUsbPrinters() = default;
    explicit RecordedUsbPrinters(std::vector<Entry> entries) : m_entries(std::move(entries)) {}

    void Add(const std::string& strDevicePath, const std::string& strInstanceId,
             const std::string& strParentInstanceId = "")
    {
        m_entries.push_back({{strDevicePath, strInstanceId, strParentInstanceId}, false});
    }

    void Visit(const Visitor& fnVisit) const override
    {
        ++m_iVisits;
        for (const Entry& entry : m_entries) {
            if (entry.bUnreadable || fnVisit(entry.printer))
                return;
        }
    }

    int Visits() const { return m_iVisits; }

private:
    std::vector<Entry> m_entries;
    mutable int m_iVisits = 0;
};
