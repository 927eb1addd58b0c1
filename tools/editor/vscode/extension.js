// The Velmora debugger for VS Code: the engine itself is the debug adapter. `launch` runs it
// with -dap stdio on the game folder; `attach` connects to one started with -dap PORT.
const vscode = require('vscode');

class VelmoraAdapterFactory {
  createDebugAdapterDescriptor(session) {
    const config = session.configuration;
    if (config.request === 'attach')
      return new vscode.DebugAdapterServer(config.port, '127.0.0.1');
    const args = [config.game, '-dap', 'stdio'].concat(config.args || []);
    return new vscode.DebugAdapterExecutable(config.engine || 'velmora', args, { cwd: config.game });
  }
}

function activate(context) {
  context.subscriptions.push(
    vscode.debug.registerDebugAdapterDescriptorFactory('velmora', new VelmoraAdapterFactory()));
}

function deactivate() {}

module.exports = { activate, deactivate };
