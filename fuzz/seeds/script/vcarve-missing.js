try { vcarve(["999"], { tool: 5 }); } catch (e) { print(e.message); }
