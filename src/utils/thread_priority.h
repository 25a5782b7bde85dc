#pragma once

// Lowers the calling thread's priority by `by` nice steps, once per thread and only ever down:
// workers that keep every core busy yield to the UI thread, whose frame would otherwise wait for
// its turn on one.
void yieldThisThreadToUi(int by);
