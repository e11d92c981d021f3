// A test program under Node.js sees the process's environment (where the
// tests find the project's files).
Module['preRun'] = (Module['preRun'] || []).concat(() => Object.assign(ENV, process.env));
