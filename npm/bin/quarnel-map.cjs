#!/usr/bin/env node
"use strict";
require("../lib/command.cjs").mapMain(process.argv.slice(2)).then((status) => {
  process.exitCode = status;
});
