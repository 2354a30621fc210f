#pragma once
// Makes the stand-in say on standard error why it ends when it ends abnormally (an
// exception nothing caught, an access violation), so a test that loses it can tell why.
namespace standin {
void reportCrashes();
}
