/* The test programs' stack. */
__stack_deepest_calls = 0;
__stack_reserve = 3072;
