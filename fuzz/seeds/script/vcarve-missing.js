vcarve(["999"], { tool: 5 });
