try { stock({ thickness: 4e-8 }); } catch (e) { print(e.message); }
const r = rect(0, 0, 20, 10);
operation("profile", r, { depth: 1, tool: 1 });
