// The service window on the offscreen platform over the test's program
// folder and store: ZAN.INI, the POS folders and the beverage list as an
// installed ZAN_PF has them; the program's end is recorded, not done.
#pragma once

#include "ImportFixture.h"

#include <FlexGrid.h>
#include <ProgramEnd.h>
#include <fmMain.h>

#include <memory>

namespace testsupport {

class ServiceWindowTest : public ImportServiceTest {
protected:
    void SetUp() override
    {
        ImportServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        writeBeverageList();
        platform::setEndProgramHandler([this](int code) { endedWith = code; });
        window = std::make_unique<fmMain>();
    }
    void TearDown() override
    {
        window.reset();
        platform::setEndProgramHandler(nullptr);
        ImportServiceTest::TearDown();
    }

    // The log grid's rows as "type|text".
    QStringList logRows() const
    {
        QStringList result;
        for (int row = 1; row < window->fgSysLog->Rows(); ++row)
            result.append(window->fgSysLog->TextMatrix(row, 1) + u'|' + window->fgSysLog->TextMatrix(row, 2));
        return result;
    }

    std::unique_ptr<fmMain> window;
    int endedWith = -1;
};

}  // namespace testsupport
