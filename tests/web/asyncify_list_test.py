#!/usr/bin/env python3
"""asyncify_list.py on a small program as wasm-dis prints one: which
functions can reach a wait, through direct calls and through pointers."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(__file__), "..", "..", "src", "platform", "web", "asyncify_list.py")

# main runs a menu action through a pointer of type () -> void (an action
# waits for a key) and sorts through a pointer of type (i32) -> i32 (no
# function of that type waits); print calls through (i32) -> none, whose
# only function writes without waiting.
PROGRAM = r"""(module
 (type $none_=>_none (func))
 (type $i32_=>_none (func (param i32)))
 (type $i32_=>_i32 (func (param i32) (result i32)))
 (import "a" "a" (func $web_wait (param i32)))
 (import "a" "b" (func $__wasi_fd_write (param i32) (result i32)))
 (table $0 4 4 funcref)
 (elem (i32.const 1) $menu_action\28\29 $compare\28int\29 $writer\28int\29)
 (export "main" (func $main))
 (func $menu_action\28\29
  (call $wait_for_key\28\29)
 )
 (func $wait_for_key\28\29
  (call $web_wait
   (i32.const 0)
  )
 )
 (func $compare\28int\29 (param $0 i32) (result i32)
  (local.get $0)
 )
 (func $writer\28int\29 (param $0 i32)
  (drop
   (call $__wasi_fd_write
    (local.get $0)
   )
  )
 )
 (func $run_user\28void\20\28*\29\28\29\29 (param $0 i32)
  (call_indirect (type $none_=>_none)
   (local.get $0)
  )
 )
 (func $sort\28int\20\28*\29\28int\29\29 (param $0 i32)
  (drop
   (call_indirect (type $i32_=>_i32)
    (i32.const 0)
    (local.get $0)
   )
  )
 )
 (func $print\28void\20\28*\29\28int\29\29 (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (i32.const 0)
   (local.get $0)
  )
 )
 (func $put\28char\20const*\29 (param $0 i32)
  (call $wait_for_key\28\29)
 )
 (func $put\28char\20const*\2c\20unsigned\20long\29 (param $0 i32) (param $1 i32)
  (call $wait_for_key\28\29)
 )
 (func $main (result i32)
  (call $run_user\28void\20\28*\29\28\29\29
   (i32.const 1)
  )
  (call $sort\28int\20\28*\29\28int\29\29
   (i32.const 2)
  )
  (call $print\28void\20\28*\29\28int\29\29
   (i32.const 3)
  )
  (i32.const 0)
 )
)
"""

# A call through a constant pointer (as the C++ library's algorithms pass
# char_traits::eq) reaches that function alone: line() calls writer, which
# does not wait, though a function of its type, prompt, does; ask() calls
# prompt; print(), through a pointer it is given, can reach either.
CONSTANT_TARGETS = r"""(module
 (type $i32_=>_none (func (param i32)))
 (import "a" "a" (func $web_wait (param i32)))
 (table $0 3 3 funcref)
 (elem (i32.const 1) $writer\28int\29 $prompt\28int\29)
 (func $writer\28int\29 (param $0 i32)
  (drop
   (local.get $0)
  )
 )
 (func $prompt\28int\29 (param $0 i32)
  (call $web_wait
   (local.get $0)
  )
 )
 (func $line\28\29
  (call_indirect (type $i32_=>_none)
   (i32.const 7)
   (i32.const 1)
  )
 )
 (func $ask\28\29
  (call_indirect (type $i32_=>_none)
   (i32.const 7)
   (i32.const 2)
  )
 )
 (func $print\28void\20\28*\29\28int\29\29 (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (i32.const 7)
   (local.get $0)
  )
 )
)
"""

SOURCE = "EM_ASYNC_JS(void, web_wait, (int timeout_ms), { await Module.web.wait(timeout_ms); });\n"


class AsyncifyList(unittest.TestCase):
    def listed(self, program=PROGRAM, source=SOURCE):
        with tempfile.TemporaryDirectory() as folder:
            paths = {name: os.path.join(folder, name) for name in ("program.wat", "backend.cpp", "out.txt")}
            with open(paths["program.wat"], "w", encoding="utf-8") as file:
                file.write(program)
            with open(paths["backend.cpp"], "w", encoding="utf-8") as file:
                file.write(source)
            result = subprocess.run([sys.executable, TOOL, paths["program.wat"], paths["out.txt"], paths["backend.cpp"]],
                                    capture_output=True, text=True)
            if result.returncode != 0:
                return result.returncode, result.stderr
            with open(paths["out.txt"], encoding="utf-8") as file:
                return 0, file.read().splitlines()

    def test_the_functions_that_reach_a_wait_directly_or_through_a_pointer_of_their_type(self):
        code, names = self.listed()
        self.assertEqual(code, 0, names)
        # By their C++ names; put(char const*), a pattern to Asyncify, already
        # matches put(char const*, unsigned long), which is left out.
        self.assertEqual(names, ["main", "menu_action()", "put(char const*)", "run_user(void (*)())", "wait_for_key()"])

    def test_a_call_through_a_constant_pointer_reaches_that_function_alone(self):
        code, names = self.listed(program=CONSTANT_TARGETS)
        self.assertEqual(code, 0, names)
        self.assertEqual(names, ["ask()", "print(void (*)(int))", "prompt(int)"])

    def test_a_program_whose_waits_are_not_found_is_refused(self):
        code, error = self.listed(source="EM_JS(void, web_wait, (int timeout_ms), {});\n")
        self.assertNotEqual(code, 0)
        self.assertIn("no EM_ASYNC_JS", error)
        code, error = self.listed(program=PROGRAM.replace("$web_wait", "$web_sleep"))
        self.assertNotEqual(code, 0)
        self.assertIn("none of the imports can suspend", error)


if __name__ == "__main__":
    unittest.main()
