// Allocations made with std::nothrow can be made to fail: the support library replaces the
// nothrow forms of operator new and new[] in every test binary that uses these routines. Disarmed
// they allocate as the standard ones do.
#pragma once

// From now on the nothrow allocation numbered failAt (counted from 0) returns null. arrays says
// whether array allocations are numbered, and can fail, too.
void NothrowFailAt(int failAt, bool arrays);
// Disarms: every nothrow allocation succeeds again.
void NothrowFailNone();
